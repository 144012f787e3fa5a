import { Box, Container, Divider, Stack, Text, Title } from '@mantine/core';
import { useMediaQuery } from '@mantine/hooks';
import { useSettings } from '../state/settings';

export interface PageHeaderProps {
  title: string;
  subtitle: string;
}

export function PageHeader({ title, subtitle }: PageHeaderProps) {
  const { showPageHeaders } = useSettings();
  // A narrow window keeps its height for the page: the title alone, smaller.
  const narrow = useMediaQuery('(max-width: 900px)') ?? false;
  if (!showPageHeaders) return null;
  return (
    <>
      <Box py={narrow ? 'xs' : 'lg'} px="md" data-testid="page-header">
        <Container size="sm">
          <Stack gap={4}>
            <Title order={narrow ? 4 : 2} ta="center">
              <Text
                component="span"
                inherit
                variant="gradient"
                gradient={{ from: 'pink', to: 'yellow', deg: 90 }}
              >
                {title}
              </Text>
            </Title>
            {!narrow && (
              <Text size="md" c="dimmed" ta="center">
                {subtitle}
              </Text>
            )}
          </Stack>
        </Container>
      </Box>
      <Divider />
    </>
  );
}
